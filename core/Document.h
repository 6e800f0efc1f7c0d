#pragma once
// The documents without their windows. CDocumentA holds what the builder's and the explorer's
// documents share (path, modified flag, title, the host that shows their messages); CDocumentX is
// the builder's project: the disc tree, the volume label and the target image, saved to and
// loaded from a project file.
//
// Project file: the LZW file of CLzwFile whose uncompressed content is the header record and then
// every pool slot, free ones included, as 372-byte records (see ProjectRecord.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/DiscTree.h"
#include "core/Settings.h"
#include "host/Host.h"

namespace core {

class CDocumentA {
public:
    CDocumentA(host::IHost& hostRef, std::string_view applicationTitle);
    virtual ~CDocumentA() = default;
    CDocumentA(const CDocumentA&) = delete;
    CDocumentA& operator=(const CDocumentA&) = delete;

    // Loads the document at path (system code page). False when it could not be loaded, or not
    // completely; the host has been told why.
    [[nodiscard]] virtual bool LoadFromPath(std::string_view path, bool readOnly) = 0;
    // Saves the document to path. False when it could not be saved; the host has been told why.
    [[nodiscard]] virtual bool SaveToPath(std::string_view path) = 0;

    // The document's file (system code page); empty while untitled.
    const std::string& Path() const { return path; }
    bool IsModified() const { return modified; }
    void SetModified(bool value = true) { modified = value; }
    // The main window's title (UTF-8): the application, " - ", and the path or "无标题" (61443).
    std::string TitleText() const;
    host::IHost& Host() const { return host; }

protected:
    void SetPath(std::string_view newPath) { path = newPath; }
    void MakeUntitled() { path.clear(); }

    host::IHost& host;

private:
    std::string applicationTitle;
    std::string path;
    bool modified = false;
};

class CDocumentX final : public CDocumentA {
public:
    explicit CDocumentX(host::IHost& hostRef);

    CDiscTreeX& Tree() { return tree; }
    const CDiscTreeX& Tree() const { return tree; }

    // An empty project: a lone root, the root as current directory, untitled and unmodified. The
    // volume label and the target image stay (the new-disc dialog sets them).
    void New();

    // Loads a project file; readOnly is ignored. A file that cannot be opened or does not carry the
    // tag changes nothing. Any other failure (a read error, a damaged stream, links or counts that
    // do not make a tree, no memory) leaves a lone root and an untitled document; the label and the
    // target image then hold what the file's header gave, if it could be read.
    [[nodiscard]] bool LoadFromPath(std::string_view path, bool readOnly) override;
    // Writes the project to a temporary file beside path and puts it in path's place only once it
    // is complete, so a failed save leaves an earlier file at path as it was. A failure makes the
    // document untitled.
    [[nodiscard]] bool SaveToPath(std::string_view path) override;

    std::string volumeLabel;  // system code page; at most 63 bytes are stored
    std::string targetImage;  // the image file a build writes; system code page, at most 259 bytes stored
    std::uint32_t currentDir = 0;  // the directory that the list view shows and that adding fills
    // The options and the window's layout; settings.CDType is the image type chosen for builds.
    CBuilderSettings settings;

private:
    CDiscTreeX tree;
};

}  // namespace core
