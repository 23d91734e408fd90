// The data folder and the user's folders under the documents folder.
#include <cstdlib>
#include <sys/stat.h>

#include "TumbleMgr.h"
#include "TxResources.h"

namespace
{

// An empty path stays empty (a relative folder then stands in the working folder).
CZelString WithSlash(CZelString path)
{
    if (!path.IsEmpty() && path.Right(1) != "/")
        path += '/';
    return path;
}

bool IsFolder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the folder when nothing of that name exists; failures are left to the first file
// operation in it.
void EnsureFolder(const CZelString& path)
{
    struct stat info;
    if (stat(path, &info) != 0)
        mkdir(path, 0777);
}

// The documents folder with its final "/", made when missing; empty when none can be named or
// made.
CZelString DocumentsFolder()
{
    CZelString folder;
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    const char* home = std::getenv("HOME");
    if (documents != nullptr && documents[0] != '\0')
        folder = documents;
    else if (home != nullptr && home[0] != '\0')
        folder = WithSlash(home) + "Documents";
    else
        return CZelString();
    // Trailing separators would make mkdir of the path itself fail on some systems.
    while (folder.GetLength() > 1 && folder.Right(1) == "/")
        folder = CZelString(folder.GetString(), folder.GetLength() - 1);
    if (!IsFolder(folder))
        mkdir(folder, 0777);
    return IsFolder(folder) ? WithSlash(folder) : CZelString();
}

CZelString UserSubfolder(const char* name)
{
    CZelString path = GetUserDocumentsFolderPath() + name;
    EnsureFolder(path);
    return WithSlash(path);
}

} // namespace

CZelString GetDataPath()
{
    return WithSlash(GetInstallPath()) + "Data/";
}

CZelString GetUserDocumentsFolderPath()
{
    CZelString path = DocumentsFolder();
    if (path.IsEmpty())
        return WithSlash(GetInstallPath());
    path += "Ostrane";
    EnsureFolder(path);
    path += "/Tumblix Demo";
    EnsureFolder(path);
    return WithSlash(path);
}

CZelString GetUserTempFolderPath()
{
    return UserSubfolder("Temp");
}

CZelString GetUserFolderPath()
{
    return UserSubfolder("User");
}

CZelString GetSaveGameFolderPath()
{
    return UserSubfolder("SaveGame");
}
