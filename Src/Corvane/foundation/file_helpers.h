// File, folder and path helpers over CP932 paths with "/" as the separator.
// None of them reports an error: callers find out when they open the file.
// Thread-safe (they keep no state).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelva::foundation {

// Shell folder ids understood by GetSpecialFolderPath.
constexpr int CSIDL_FAVORITES = 6;
constexpr int CSIDL_APPDATA = 26;

// True when the path is a plain file that can be opened for reading; a
// missing path, a folder or an unreadable file gives false.
bool FileExists(std::string_view path);

// Creates every missing folder along the path (its last component is a
// folder too, with or without a trailing "/") and passes each folder it
// creates to SetFileAccess. Failures are ignored; always true.
bool CreateFolderPath(std::string_view path);

// Fills list with the cumulative prefixes of the path: "/A/B/C/" gives
// "/A", "/A/B", "/A/B/C"; "/A/B/file.txt" gives "/A", "/A/B",
// "/A/B/file.txt". The root is never an entry and no entry ends in "/".
// Returns the number of entries; a null path gives 0.
int SplitPathPrefixes(const char* path, std::vector<std::string>& list);

// The path of a shell special folder, without a trailing "/", or the empty
// text when there is none here: CSIDL_APPDATA is the user's application-data
// folder; the favourites folder has no counterpart on this system.
std::string GetSpecialFolderPath(int folderId);

// The file address ("file:///...") of an absolute CP932 path: its UTF-8
// bytes, with every byte outside the unreserved characters and "/"
// percent-encoded.
std::string FileAddress(std::string_view cp932Path);

// The address to open for what the user gave as one (on the command line or
// in the address box): an absolute path, a path under the home folder
// ("~/page.html") or the name of an existing file relative to
// workingFolder becomes its file address; anything else (an address with a
// scheme, a host name) is returned unchanged. Folders end in "/".
std::string AddressFromUserText(std::string_view text, std::string_view workingFolder,
                                std::string_view homeFolder);

// A copy of the program folder (with its trailing "/").
std::string GetModuleFolder();

// A path split into its parts as the run-time library's path split does.
// There are no drive letters here: the drive is always empty.
class CPathParts {
  public:
    explicit CPathParts(std::string_view path);
    virtual ~CPathParts();

    const std::string& GetFullPath() const { return m_fullPath; }
    const std::string& GetDrive() const { return m_drive; }
    // The folder, ending in "/" when not empty.
    const std::string& GetFolder() const { return m_folder; }
    // The file name without its extension.
    const std::string& GetName() const { return m_name; }
    // The extension with its leading dot, or empty.
    const std::string& GetExtension() const { return m_extension; }
    // Name followed by extension: "readme.txt" for "/doc/readme.txt".
    std::string GetFileName() const { return m_name + m_extension; }

  private:
    std::string m_fullPath;
    std::string m_drive;
    std::string m_folder;
    std::string m_name;
    std::string m_extension;
};

}  // namespace kelva::foundation
