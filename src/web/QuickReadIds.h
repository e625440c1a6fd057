#pragma once

// The ids of the speed-reading tab (dialog 105); the template, the code and the tests
// name them from here.
namespace QuickReadIds {
inline constexpr int kIddQuickRead = 105;
inline constexpr int kHomeButton = 1137, kRegisterButton = 1138, kTrainButton = 1139, kProgressButton = 1140,
                     kCompetitionButton = 1141;
inline constexpr int kView = 1130;
}  // namespace QuickReadIds
