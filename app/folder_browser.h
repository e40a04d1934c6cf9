// The modal browser for the installation folder and the Start menu group.
#pragma once
#include <windows.h>

// Loads the folder and drive images once, when the main window is created.
void loadBrowserImages();
// 1 when the user pressed OK (path, 256 bytes, then holds the choice), 0 on Cancel.
int browseForFolder(const char* root, const char* prefix, const char* separator, char* path,
                    HWND owner, const char* title, int drivesAllowed);
// 1 on OK with the typed name in name (capacity bytes, cut to fit), 0 on Cancel.
int askNewFolderName(char* name, int capacity, HWND owner);
