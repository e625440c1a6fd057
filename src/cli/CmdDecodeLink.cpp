// quorvia-cli decode-link LINK [--save-folder DIR]: the fields a "quvo://" link carries and
// the local path its .torrent file would be fetched to.
#include <iostream>

#include "cli/CliCommand.h"
#include "library/LibraryPaths.h"
#include "net/SiteLinks.h"
#include "settings/IniFile.h"
#include "util/AppPath.h"
#include "util/FileSystem.h"

namespace {

// Loads conf.ini from the program folder only when no ini file name is set yet, so a file already
// loaded is not read again. Then GetSaveFolder gives the download folder.
std::string DefaultSaveFolder() {
    if (TheIni().GetFileName().empty()) {
        TheIni().SetFileName(CIOUti::GetAppPath() + "conf.ini");
        TheIni().ReadIniFile();
    }
    return GetSaveFolder();
}

int DecodeLink(const std::vector<std::string>& args) {
    std::string link, saveFolder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--save-folder") {
            if (i + 1 >= args.size()) return CliUsageError("decode-link: --save-folder needs a folder");
            saveFolder = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return CliUsageError("decode-link: unknown option " + args[i]);
        } else if (link.empty()) {
            link = args[i];
        } else {
            return CliUsageError("decode-link takes one link");
        }
    }
    if (link.empty()) return CliUsageError("usage: decode-link LINK [--save-folder DIR]");
    LinkFields fields;
    // When the link is refused, decoding its payload again tells the two causes apart. An empty
    // decode means bad or empty base64; otherwise the fields were incomplete.
    if (!ParseLink(link, fields)) {
        if (DecodeLinkPayload(LinkPayload(link)).empty())
            std::cerr << "ignored: the payload does not decode (bad base64 or empty)\n";
        else
            std::cerr << "ignored: the payload has fewer than four fields or an empty name, author or book "
                         "number\n";
        return 1;
    }
    // The ini is read only when no --save-folder was given, so an explicit folder needs no
    // conf.ini.
    if (saveFolder.empty()) saveFolder = DefaultSaveFolder();
    std::cout << "bookName: " << fields.bookName << "\n"
              << "author: " << fields.author << "\n"
              << "bookID: " << fields.bookId << "\n"
              << "torrentUrl: " << fields.torrentUrl << "\n"
              << "localPath: " << MakeLocalTorrentPath(saveFolder, fields.torrentUrl) << "\n";
    return 0;
}

// Constructing this object during static initialisation adds the command to CliCommands.
const CliCommandRegistrar kRegistrar(
    "decode-link", "decode-link LINK [--save-folder DIR]",
    "Decodes a quvo:// site link as the client does and prints its four fields\n"
    "(bookName, author, bookID, torrentUrl) and the local path its .torrent file\n"
    "would be fetched to. Exit status 1 when the client would ignore the link.\n"
    "\n"
    "  LINK                the quvo:// link\n"
    "  --save-folder DIR   the download folder to use (default: savePath of\n"
    "                      conf.ini, or Downloads/ in the program folder)\n",
    DecodeLink);

}  // namespace
