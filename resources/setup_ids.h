// Resource and control ids of the setup program's own dialogs and images.
#pragma once

#define IDD_WELCOME 2109
#define IDD_LICENCE 2107
#define IDD_LOCATIONS 2101
#define IDD_PROGRESS 2117
#define IDD_FINISH 2140
#define IDD_BROWSER 2127
#define IDD_NEW_FOLDER 2130
#define IDB_BROWSER_IMAGES 2129
#define IDI_SETUP 2102

// The dialogs' font: the shell's dialog font, a scalable one (Tahoma), so that at any
// DPI the text grows as much as the dialog units it sets.
#define DIALOG_FONT_FACE "MS Shell Dlg 2"
#define DIALOG_FONT_POINTS 8

// Controls shared by the pages: the page text and the two main buttons.
#define IDC_PAGE_TEXT 2005
#define IDC_SECOND_BUTTON 2000
#define IDC_FIRST_BUTTON 2001
#define IDC_SETUP_VERSION 2006
#define IDC_LICENCE_TEXT 2003
#define IDC_LICENCE_EXIT 2012

#define IDC_INSTALL_FOLDER 2003
#define IDC_GROUP 2004
#define IDC_REQUIRED_SIZE 2007
#define IDC_FREE_LABEL 2008
#define IDC_FREE_SIZE 2009
#define IDC_OS_NAME 2010
#define IDC_OS_NUMBERS 2011
#define IDC_BROWSE_FOLDER 2012
#define IDC_BROWSE_GROUP 2014

#define IDC_BAR_INTEGRITY 2013
#define IDC_BAR_COPY 2014
#define IDC_BAR_SYSTEM 2015

#define IDC_LAUNCH_CHECK 2018

#define IDC_BROWSER_PATH 2003
#define IDC_BROWSER_UP 2012
#define IDC_BROWSER_LIST 2016
#define IDC_BROWSER_NEW 2014
#define IDC_BROWSER_DRIVES 2017
#define IDC_NEW_FOLDER_NAME 2003
