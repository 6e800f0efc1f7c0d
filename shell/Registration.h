#pragma once
// Registration of the two document types: the project document (".XCD", "ZintraX.Document") and
// the assistant document (".YCD", "ZintraX.Assistant"), in the classes root of the registry
// store, and for this platform's desktop also as a desktop entry per type and a shared-mime-info
// package under the user's data directory, so that a double click on a document opens it.
// Failed writes are skipped silently; the next step still runs.

#include <string>

#include "platform/Process.h"
#include "platform/Registry.h"

namespace shell {

inline constexpr const char* kDocumentType = "ZintraX.Document";
inline constexpr const char* kAssistantType = "ZintraX.Assistant";
inline constexpr const char* kDocumentMimeType = "application/x-zintrax-document";
inline constexpr const char* kAssistantMimeType = "application/x-zintrax-assistant";
// The desktop's own type of ISO9660 images (shared-mime-info knows it): the explorer opens them.
inline constexpr const char* kImageMimeType = "application/x-cd-image";

struct CRegistrationInfo {
    std::string program;       // the executable's full path (system code page)
    std::string shortProgram;  // its short path where the platform has one; else the full path
    bool hasSecondIcon = false;  // the documents' icon is the executable's second one
};

// The "/INSTALL" of the running executable: both document types in the registry store and with
// the desktop. A failed write is skipped; the next step still runs.
void RegisterThisProgram(platform::CRegistry& registry, platform::IProcesses& processes);

// Install: the keys and values of both types, as the shell expects them.
void RegisterShellTypes(platform::CRegistry& registry, const CRegistrationInfo& info);
// Uninstall: the builder's settings and both types' keys; the explorer's and the assistant's
// settings stay.
void UnregisterShellTypes(platform::CRegistry& registry);

struct CDesktopPaths {
    std::string dataHome;  // native path: $XDG_DATA_HOME, else ~/.local/share
};
CDesktopPaths DefaultDesktopPaths();

// The desktop entries of the four applications and of running assistant documents, and the
// package "zintrax.xml" of both document types (DesktopFiles.h), below dataHome; then the desktop's
// caches are refreshed with its own tools where they are installed. False when a file could not be
// written.
bool RegisterDesktop(const CDesktopPaths& paths, const CRegistrationInfo& info, platform::IProcesses& processes);
// Removes those files and refreshes the caches.
bool UnregisterDesktop(const CDesktopPaths& paths, platform::IProcesses& processes);

// A desktop entry's Exec argument for text: quoted and escaped where the entry format needs it.
std::string DesktopExecArgument(const std::string& text);

}  // namespace shell
