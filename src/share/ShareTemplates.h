#pragma once

// Dialog ids of the share panel and its torrent maker page; their tables are registered
// on first use.
inline constexpr int IDD_SHARERES = 108;
inline constexpr int IDD_MAKETORRENT = 109;

// Control ids of the share panel (108): the templates, the code and the tests name them
// from here.
namespace ShareResIds {
inline constexpr int kPublish = 1048, kShare = 1049, kHelp = 1154, kWelcome = 1142;
// The web views the panel makes: the upload page and the ad column.
inline constexpr int kUploadView = 1121, kAdView = 1120;
}  // namespace ShareResIds

// Control ids of the torrent maker page (109): its three frames with their titles, the
// fields with their labels, and the two buttons.
namespace MakeTorrentIds {
inline constexpr int kFrameBasic = 1070;
inline constexpr int kLabelBasic = 1050;
inline constexpr int kLabelSource = 1056;
inline constexpr int kSource = 1053;
inline constexpr int kBrowseSource = 1054;
inline constexpr int kLabelPieceSize = 1055;
inline constexpr int kPieceSize = 1074;
inline constexpr int kLabelPieceUnit = 1075;
inline constexpr int kLabelNetworkType = 1057;
inline constexpr int kNetworkType = 1028;
inline constexpr int kFrameMake = 1071;
inline constexpr int kLabelMake = 1066;
inline constexpr int kLabelTrackers = 1068;
inline constexpr int kTrackers = 1059;
inline constexpr int kTrackersHint = 1067;
inline constexpr int kLabelSavePath = 1085;
inline constexpr int kSavePath = 1060;
inline constexpr int kBrowseSave = 1061;
inline constexpr int kFramePublisher = 1072;
inline constexpr int kLabelPublisherGroup = 1069;
inline constexpr int kLabelPublisher = 1083;
inline constexpr int kPublisher = 1062;
inline constexpr int kLabelRemark = 1084;
inline constexpr int kRemark = 1063;
inline constexpr int kRule = 1073;
inline constexpr int kMake = 1064;
inline constexpr int kCancel = 1065;
}  // namespace MakeTorrentIds

// Registers templates 108 and 109 (once); returns its argument so that it can run
// inside a base-class initialiser.
int RegisterShareTemplates(int id);
