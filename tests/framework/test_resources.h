// Identifiers of the suite's own resources (framework_test.rc).
#ifndef ORVIK_FRAMEWORK_TEST_RESOURCES_H
#define ORVIK_FRAMEWORK_TEST_RESOURCES_H

// A dialog its template shows, with buttons in tab order.
#define IDD_SHOWN 300
#define IDC_PLAIN 301
#define IDC_FIRST_STOP 302
#define IDC_SECOND_STOP 303
// A smaller dialog its template leaves hidden.
#define IDD_HIDDEN 310
// No template has this one.
#define IDD_ABSENT 399

#define IDS_JAPANESE 320
#define IDS_LONG 321
#define IDS_ASCII 322

// Commands nobody but the application handles.
#define ID_APP_COMMAND 0x8100

#endif
