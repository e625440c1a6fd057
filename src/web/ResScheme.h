#pragma once

class QWebEngineProfile;

// The "res" scheme serves the built-in pages: "res://Quorvia.exe/148", ".../150" and
// the picture they use, ".../JPG/147" (and its twin for 200 % screens, ".../JPG/147@2x").
// Nothing else answers on it.
//
// Call RegisterResScheme() once before the QApplication is constructed (the web
// engine reads scheme registrations only then). It also turns on the shared GL
// contexts the web views need and sets the web engine's process model (one renderer
// process per site, shared by every view of it; on a machine without a GPU, software
// drawing without a GL stack), which have the same constraint.
void RegisterResScheme();

// Installs the handler on a profile (the default one when null); idempotent. Every
// CKXHtmlView does this for its profile, so callers rarely need it.
void InstallResSchemeHandler(QWebEngineProfile* profile = nullptr);

// The addresses of the two built-in pages.
inline constexpr const char* kResPage148 = "res://Quorvia.exe/148";
inline constexpr const char* kResPage150 = "res://Quorvia.exe/150";
