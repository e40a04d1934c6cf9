// The modal browser for the installation folder and the Start menu group.
#pragma once
#include <windows.h>

// Loads the folder and drive images once, when the main window is created.
void loadBrowserImages();
// 1 when the user pressed OK (path, 256 bytes, then holds the choice), 0 on Cancel.
// In file-system mode (empty root) a productFolder that is not empty is appended to
// the folder picked, unless that ends with it already: a product is never installed
// loose into a folder that others share.
int browseForFolder(const char* root, const char* prefix, const char* separator, char* path,
                    HWND owner, const char* title, int drivesAllowed, const char* productFolder);
// Removes again, when still empty, each folder "* New Folder" made that neither
// folder lies in (pass "" for both when nothing is installed).
void removeUnusedNewFolders(const char* installFolder, const char* groupFolder);
// 1 on OK with the typed name in name (capacity bytes, cut to fit), 0 on Cancel.
int askNewFolderName(char* name, int capacity, HWND owner);
