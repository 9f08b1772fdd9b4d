// Identifiers of the program's resources (read by the resource script too).
#ifndef ORVIK_RESOURCE_H
#define ORVIK_RESOURCE_H

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDS_SHOW_TRAIL 103
#define IDS_SAVE_DRIVE 104
#define IDD_ORVIK_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_LOAD_COURSE 1001
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// System-menu command of the about box; the platform keeps the low four bits.
#define IDM_ABOUTBOX 0x0010
#define IDM_SHOW_TRAIL 0x0020
#define IDM_SAVE_DRIVE 0x0030

#endif
