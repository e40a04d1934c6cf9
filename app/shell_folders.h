// Folders the shell knows by number (Start menu programs, desktop).
#pragma once

// The folder's path plus "\", or "\" alone when the shell cannot resolve it.
void resolveShellFolder(int csidl, char* out, unsigned capacity);
