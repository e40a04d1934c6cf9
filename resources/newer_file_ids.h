// Resource and control ids of the "Found Newer File!" dialog.
#pragma once

#define IDD_NEWER_FILE 2138
#define IDC_NEWER_REPLACE 2000
#define IDC_NEWER_REPLACE_ALL 2001
#define IDC_NEWER_DISK_PATH 2005
#define IDC_NEWER_DISK_DATE 2006
#define IDC_NEWER_ENTRY_PATH 2007
#define IDC_NEWER_ENTRY_DATE 2008
#define IDC_NEWER_KEEP 2012
#define IDC_NEWER_KEEP_ALL 1
