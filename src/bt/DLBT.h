#pragma once

// The BitTorrent kernel: plain functions over one process-wide session. Texts are wide
// strings (UTF-32 here, converted to UTF-8 inside); downloaders and made torrents are
// opaque non-zero handles, 0 meaning "refused" or "none". Every function may be called
// from any thread; no getter waits on the network: getters read a snapshot the kernel
// refreshes about twice a second (see DLBT_SetPollInterval).
//
// Which calls wait, and for how long. Every getter, pause, resume, limit and tracker call
// returns at once (a short lock at most). These wait, and a window calls them from a
// worker, or only at start-up and exit, when no window is on screen or it is ending:
//   DLBT_Startup                 starts the session and binds its ports: well under a
//                                second (start-up, before the window shows).
//   DLBT_Downloader_Initialize   reads the .torrent file and the companion file (at most
//                                64 MiB) and probes the save folder: local disk time only,
//                                never the network. The window calls it directly.
//   DLBT_Downloader_Release      writes the companion (up to 5 s), then waits for the
//                                session to let go of the files (up to 5 s more): on a
//                                worker.
//   DLBT_PreShutdown             writes every companion: up to DLBT_SAVE_DEADLINE_MS in all
//                                (exit only).
//   DLBT_Shutdown                ends the session: up to about 8 s with trackers or disks
//                                that do not answer, plus any release still running (after
//                                the window has ended).
//   DLBT_CreateTorrent           hashes the whole source: as long as reading it takes (on
//                                the maker's worker).
//   DLBT_SaveTorrentFile         one small file written and flushed (after the make, on the
//                                same worker).

#include <cstdint>

using DLBT_HANDLE = void*;

// ---------------------------------------------------------------------------------------
// Kernel life

// DLBT_Startup flags. 0 is the ordinary desktop client (local peer discovery, UPnP and
// NAT-PMP on); tests and headless tools turn them off.
constexpr unsigned DLBT_STARTUP_NO_LSD = 1u;   // no local service discovery
constexpr unsigned DLBT_STARTUP_NO_UPNP = 2u;  // no UPnP and no NAT-PMP port mapping

// Starts the session. `port` 0 = any free port. When `port` is taken (TCP or UDP) the
// kernel takes the next free one of the ten above it, else any free port: it always
// starts; DLBT_GetKernelInfo tells the port it got. `bindAddress` (null = every
// interface) restricts listening, e.g. L"127.0.0.1". `appId` is the program's fixed
// identifier in registry-GUID form; it names the kernel in peer-id and logs nowhere.
// Returns 1 when the kernel runs (also when it already ran), 0 on failure.
int DLBT_Startup(int port, const wchar_t* bindAddress, unsigned flags, const wchar_t* appId);

// Joins the DHT. `reserved` must be 0. Returns 1.
int DLBT_DHT_Start(int reserved);
int DLBT_DHT_Stop();

void DLBT_SetUserAgent(const wchar_t* userAgent);

// Protocol encryption. `policy`: 0 = plain connections only, 1 = offer and accept
// encryption but allow plain peers, 2 = encrypted peers only. `preferRc4`: 1 = ask for
// full-stream RC4 (every byte encrypted), 0 = encrypt the handshake only. The client
// calls (1, 0) then (1, 1): encryption enabled both ways, full-stream preferred, plain
// peers still served.
void DLBT_SetEncryptSetting(int policy, int preferRc4);

// Bytes per second, 0 = no limit.
void DLBT_SetDownloadSpeedLimit(int bytesPerSecond);
void DLBT_SetUploadSpeedLimit(int bytesPerSecond);
// The limits in force, bytes per second (0 = none); -1 while the kernel is not running.
int DLBT_GetDownloadSpeedLimit();
int DLBT_GetUploadSpeedLimit();

// Not applicable on this platform (no firewall list, no half-open connection limit):
// they do nothing and return 0.
int DLBT_AddAppToWindowsXPFirewall(const wchar_t* programPath, const wchar_t* displayName);
unsigned DLBT_GetCurrentXPLimit();
int DLBT_ChangeXPConnectionLimit(unsigned limit);

// Interval of the status snapshot refresh, milliseconds (default 500, at least 50).
void DLBT_SetPollInterval(int milliseconds);

// Writes the companion file of every downloader (waiting at most `DLBT_SAVE_DEADLINE_MS`
// in all) and pauses the session. Call before DLBT_Shutdown.
void DLBT_PreShutdown();
// Ends the session and every downloader; returns within a few seconds even when trackers
// or disks do not answer. Running torrent makes are cancelled. The kernel may be started
// again afterwards.
void DLBT_Shutdown();

constexpr int DLBT_SAVE_DEADLINE_MS = 10000;

// ---------------------------------------------------------------------------------------
// Downloaders

// Opens a downloader for the .torrent file `torrentFile`, writing under `savePath`.
// `savePath` is either the folder that holds (or will hold) the content, or the content
// itself when its base name is the torrent's name. `startPaused`: 1 = added paused.
// `useCompanion`: 1 = resume from the companion file (the content path followed by
// ".dlbt") when one exists, so finished data is not hashed again; a companion gives only
// which pieces are had (never names, folders, trackers or peers), and a companion path
// that is a content file of an open downloader is neither read nor written. `sequential`:
// 1 = pieces in order. `openFlags`: 0, or DLBT_OPEN_AT_CONTENT. The last two must be 0.
// Returns 0 for a missing, unreadable, empty, oversized or invalid .torrent, a torrent
// already open, or a kernel that is not started. It returns at once: the session takes
// the torrent in the background; until it has, the downloader reads as checking (state
// 2), and should the session still refuse it, as an error (state 7, with the reason).
DLBT_HANDLE DLBT_Downloader_Initialize(const wchar_t* torrentFile, const wchar_t* savePath, int startPaused,
                                       int useCompanion, int sequential, int openFlags, int reserved2,
                                       int reserved3);

// `savePath` names the content itself, the single file or the top folder, whatever its
// base name (a book kept under a free name, "1001 (2).pdf", "set (2)"): the torrent's
// files are read and written there, and its companion is `savePath` followed by ".dlbt".
constexpr int DLBT_OPEN_AT_CONTENT = 1;

// Closes the downloader. `deleteFiles` 0: the companion file is written first (not
// after a failed write, see DLBT_Downloader_Resume) and the data stays; 1: the data and
// the companion file are deleted. Returns once the session has let go of the files (so
// they may be moved and the torrent opened again), which can take seconds on a busy
// disk: a window calls it from a worker. Returns 0, or -1 for an unknown handle.
int DLBT_Downloader_Release(DLBT_HANDLE h, int deleteFiles);

int DLBT_Downloader_Pause(DLBT_HANDLE h);
// Also the retry after a storage error (state 7), e.g. once the user has made room on a
// full disk; returns at once. After a failed write the files are checked again first
// (state 2), since pieces counted as had may never have reached the disk. While a write
// error stands, and until that check has begun, no companion file is written and an old
// one is removed, so that an open after a release checks the files too. Returns 0, or -1
// for an unknown handle or a save folder that still cannot be written.
int DLBT_Downloader_Resume(DLBT_HANDLE h);
// 1 = paused, 0 = running, -1 = unknown handle.
int DLBT_Downloader_IsPaused(DLBT_HANDLE h);

// States of DLBT_Downloader_GetState. The list shows progress for 1, 3, 5 and 6; 5 and 6
// are finished.
constexpr int DLBT_STATE_UNKNOWN = -1;  // no such handle
constexpr int DLBT_STATE_QUEUED = 0;    // waiting for a file check or for its turn
constexpr int DLBT_STATE_DOWNLOADING = 1;
// Hashing existing data or reading the companion; also when a file of a download was
// deleted or replaced from outside: its files are checked again, and it goes on.
constexpr int DLBT_STATE_CHECKING = 2;
constexpr int DLBT_STATE_PAUSED = 3;    // paused before it finished
constexpr int DLBT_STATE_METADATA = 4;  // fetching the torrent's metadata
constexpr int DLBT_STATE_FINISHED = 5;  // every wanted piece present, not uploading
constexpr int DLBT_STATE_SEEDING = 6;   // every piece present and uploading
constexpr int DLBT_STATE_ERROR = 7;     // storage error (disk full, folder not writable): stopped
int DLBT_Downloader_GetState(DLBT_HANDLE h);

// Text of the storage error of state 7 (UTF-8 in, wide out); 0 = ok, -1 = no error/handle.
int DLBT_Downloader_GetErrorText(DLBT_HANDLE h, wchar_t* buffer, int bufferChars);

// Percent 0-100 (whole percent, rounded down); -1 = unknown handle.
int DLBT_Downloader_GetProgress(DLBT_HANDLE h);
// Bytes; -1 when unknown.
std::int64_t DLBT_Downloader_GetTotalFileSize(DLBT_HANDLE h);
std::int64_t DLBT_Downloader_GetDownloadedBytes(DLBT_HANDLE h);  // verified bytes on disk
std::int64_t DLBT_Downloader_GetUploadedBytes(DLBT_HANDLE h);    // over the torrent's life
// Bytes per second; -1 = unknown handle.
int DLBT_Downloader_GetDownloadSpeed(DLBT_HANDLE h);
int DLBT_Downloader_GetUploadSpeed(DLBT_HANDLE h);
// Uploaded / downloaded bytes (uploaded / size when nothing was downloaded); -1 unknown.
double DLBT_Downloader_GetShareRate(DLBT_HANDLE h);

// Any pointer may be null. -1 for a count the tracker did not give. Returns 0, or -1
// for an unknown handle.
int DLBT_Downloader_GetPeerNums(DLBT_HANDLE h, int* connectedPeers, int* swarmComplete, int* connectedSeeds,
                                int* swarmIncomplete, int* onlineSeeds, int* onlinePeers);

// 40 lower-case hex digits of the v1 info hash. 0 = ok, -1 = unknown handle or buffer
// shorter than 41 characters.
int DLBT_Downloader_GetInfoHash(DLBT_HANDLE h, wchar_t* buffer, int bufferChars);
int DLBT_Downloader_GetPieceCount(DLBT_HANDLE h);  // -1 unknown
int DLBT_Downloader_GetPieceSize(DLBT_HANDLE h);   // bytes, -1 unknown
// Content name. 0 = ok, -1 = unknown handle or buffer too small.
int DLBT_Downloader_GetTorrentName(DLBT_HANDLE h, wchar_t* buffer, int bufferChars);

int DLBT_Downloader_GetFileCount(DLBT_HANDLE h);                     // -1 unknown
std::int64_t DLBT_Downloader_GetFileSize(DLBT_HANDLE h, int index);  // -1 unknown
// Fraction 0-1 of the file present; -1 unknown. Refreshed while somebody asks.
double DLBT_Downloader_GetFileProgress(DLBT_HANDLE h, int index);
// `flag` 0: the path inside the torrent ("name/sub/file"); 1: the full path on disk,
// always inside the save folder (under the content's own name when it was opened with
// DLBT_OPEN_AT_CONTENT). 0 = ok, -1 = unknown or buffer too small.
int DLBT_Downloader_GetFilePathName(DLBT_HANDLE h, int index, wchar_t* buffer, int bufferChars, int flag);

struct DLBT_PEER_INFO {
    int downloadSpeed;  // payload bytes/s from the peer
    int uploadSpeed;    // payload bytes/s to the peer
    std::int64_t downloadedBytes;
    std::int64_t uploadedBytes;
    wchar_t ip[64];       // "a.b.c.d" or an IPv6 address, without the port
    wchar_t client[128];  // the peer's program as it announces itself
};
// Connected peers of the downloader, as of the last refresh (the list is refreshed while
// somebody asks for it). Returns the count (0 with *list null when there are none), or
// -1 for an unknown handle. Free a non-null list with DLBT_FreeDownloaderPeerInfoList.
int DLBT_GetDownloaderPeerInfoList(DLBT_HANDLE h, DLBT_PEER_INFO** list);
void DLBT_FreeDownloaderPeerInfoList(DLBT_PEER_INFO* list);

struct DLBT_KERNEL_INFO {
    std::uint16_t port;  // TCP listening port, 0 while not listening
    int dhtStarted;      // 1 when the DHT runs
    int dhtConnectedNodes;
    int dhtCachedNodes;
    std::int64_t totalDownloadBytes;  // payload and protocol bytes since start-up
    std::int64_t totalUploadBytes;
    int downloadSpeed;  // bytes/s
    int uploadSpeed;
};
// 0 = ok, -1 = kernel not started or null record.
int DLBT_GetKernelInfo(DLBT_KERNEL_INFO* info);

// Number of full data checks this downloader has gone through (a resume from a valid
// companion file needs none); -1 unknown.
int DLBT_Downloader_GetCheckCount(DLBT_HANDLE h);

// ---------------------------------------------------------------------------------------
// Torrent making

// Called after every hashed piece with the number done and the total; return 0 to cancel.
using DLBT_HASH_PROGRESS = int (*)(void* context, int piecesDone, int pieceCount);

// Builds a v1 torrent of the file or folder `source`, hashing on every core. `pieceSize`
// must be a power of two of at least 16 KiB. `publisher` goes to the "publisher" key and
// `publisherUrl` (when not empty) to "publisher-url", `comment` to "comment"; "created by"
// is the program's name and version. `privateTorrent` 1 sets the private flag. Blocks
// until the hashes are done. Returns 0 when the source is missing, empty or unreadable,
// when the make is cancelled (callback or DLBT_Shutdown) or an argument is invalid.
DLBT_HANDLE DLBT_CreateTorrent(int pieceSize, const wchar_t* source, const wchar_t* publisher,
                               const wchar_t* publisherUrl, const wchar_t* comment, int privateTorrent,
                               DLBT_HASH_PROGRESS progress, void* context);

// Adds an announce URL in `tier` (0 first). 0 = ok, -1 = bad handle or empty URL.
int DLBT_AddTracker(DLBT_HANDLE torrent, const wchar_t* url, int tier);

// Writes the .torrent file through a temporary file and a rename, so a file already at
// `path` survives a failed save. `reserved` must be 0. 0 = saved, -1 otherwise.
[[nodiscard]] int DLBT_SaveTorrentFile(DLBT_HANDLE torrent, const wchar_t* path, int reserved);

void DLBT_ReleaseTorrent(DLBT_HANDLE torrent);
