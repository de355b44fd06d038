// Resource ids of Quorvex Utility. Included by the resource script and by the C++ code
// ("res/resource.h"), so it holds nothing but an include guard and #define lines of plain integers.
// Page templates reuse the same control numbers (1001, 1002, ...); every name is unique.
#ifndef QUORVEX_UTILITY_RESOURCE_H
#define QUORVEX_UTILITY_RESOURCE_H

// The ids stay aligned in columns, as resource editors write them.
// clang-format off

// Templates, icon group, string table, system-menu command
#define IDM_ABOUTBOX                            0x0010
// Template ids are what CDialog loads with MAKEINTRESOURCEW, so no two templates may share one.
// Control ids only have to be distinct within one template.
#define IDD_ABOUTBOX                            100
#define IDS_ABOUTBOX                            101
#define IDD_QUORVEX_UTILITY_DIALOG              102
#define IDR_MAINFRAME                           128
#define IDD_SYSTEM1_PAGE                        129
#define IDD_SYSTEM2_PAGE                        130
#define IDD_IO_PAGE                             131
#define IDD_MODULE_PAGE                         132
#define IDD_EVENT_PAGE                          133

// Template 102, main window
#define IDC_TAB_PAGES                           1000
// These three numbers recur in every page template. GetDlgItem on a dialog's handle searches only
// that dialog's own children, so each id resolves within its own template. A control's WM_COMMAND
// also goes to its own parent dialog.
#define IDC_EDIT_STATUS                         1001
#define IDC_BUTTON_LOAD_DEFAULT                 1002
#define IDC_BUTTON_SAVE                         1003

// Template 129, page "System 1" (CSystem1Page)
#define IDC_EDIT_BIOS_VERSION                   1001
// IDC_BUTTON_GET shares 1002 with the main window's load button and with the first Set button of
// each other page.
#define IDC_BUTTON_GET                          1002
#define IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION  1003
#define IDC_EDIT_MCU_VERSION                    1004
#define IDC_EDIT_IGNITION                       1005
#define IDC_EDIT_INPUT_VOLTAGE                  1006
// The numbering leaves 1007 and 1009 unused in this template.
#define IDC_EDIT_POWER_TYPE                     1008
#define IDC_EDIT_VOLTAGE_LEVEL                  1010
#define IDC_COMBO_VOLTAGE_LEVEL                 1011

// Template 130, page "System 2" (CSystem2Page)
#define IDC_EDIT_POWER_OFF_DELAY                1001
#define IDC_BUTTON_SET_DELAY_TIME_OPTION        1002
#define IDC_BUTTON_SET_RTC_CONTROL              1003
#define IDC_EDIT_POWER_ON_DELAY                 1004
#define IDC_EDIT_DELAY_OFF_TIME                 1005
#define IDC_EDIT_DELAY_ON_TIME                  1006
#define IDC_EDIT_RTC_WAKE_UP                    1007
#define IDC_EDIT_ALARM_HOUR                     1008
#define IDC_EDIT_ALARM_MIN                      1009
#define IDC_EDIT_ALARM_SEC                      1010
// The combos 1011 to 1018 follow the same order as the edits 1001 and 1004 to 1010, which places
// each combo beside its edit.
#define IDC_COMBO_POWER_OFF_DELAY               1011
#define IDC_COMBO_POWER_ON_DELAY                1012
#define IDC_COMBO_DELAY_OFF_TIME                1013
#define IDC_COMBO_DELAY_ON_TIME                 1014
#define IDC_COMBO_RTC_WAKE_UP                   1015
#define IDC_COMBO_ALARM_HOUR                    1016
#define IDC_COMBO_ALARM_MIN                     1017
#define IDC_COMBO_ALARM_SEC                     1018
// The third Set button is numbered after the combos, so its id does not follow the other two Set
// buttons at 1002 and 1003.
#define IDC_BUTTON_SET_WAKE_UP_TIMER            1019

// Template 131, page "I/O" (CIOPage)
#define IDC_EDIT_GPO1                           1001
#define IDC_BUTTON_SET_GPO                      1002
#define IDC_BUTTON_SET_WAKE_ON_LAN              1003
#define IDC_EDIT_GPO2                           1004
#define IDC_EDIT_GPO3                           1005
#define IDC_EDIT_GPO4                           1006
#define IDC_EDIT_GPI1                           1007
#define IDC_EDIT_GPI2                           1008
#define IDC_EDIT_GPI3                           1009
#define IDC_EDIT_GPI4                           1010
// The combos 1011 to 1014 follow GPO1 to GPO4 in order, while the remaining combos and edits are
// numbered in no such pairs.
#define IDC_COMBO_GPO1                          1011
#define IDC_COMBO_GPO2                          1012
#define IDC_COMBO_GPO3                          1013
#define IDC_COMBO_GPO4                          1014
#define IDC_COMBO_WAKE_ON_LAN                   1015
#define IDC_COMBO_PROGRAM_LED                   1016
#define IDC_COMBO_EXTERNAL_12V                  1017
// Nothing in this template uses 1018, 1021, 1023, 1025 or 1026; the Set buttons sit at 1002, 1003,
// 1019 and 1024.
#define IDC_BUTTON_SET_PROGRAM_LED              1019
#define IDC_EDIT_WAKE_ON_LAN                    1020
#define IDC_EDIT_PROGRAM_LED                    1022
#define IDC_BUTTON_SET_EXTERNAL_12V             1024
// GPI5 comes at 1027, well after the other input edits end at 1010.
#define IDC_EDIT_GPI5                           1027
#define IDC_EDIT_EXTERNAL_12V                   1028

// Template 132, page "Module" (CModulePage)
#define IDC_EDIT_WWAN1                          1001
#define IDC_BUTTON_SET_WWAN                     1002
#define IDC_BUTTON_SET_WIFI                     1003
#define IDC_EDIT_WWAN_WAKEUP1                   1004
#define IDC_EDIT_WIFI_CN4                       1005
#define IDC_EDIT_WIFI_CN7                       1006
#define IDC_EDIT_SIM_CARD                       1007
#define IDC_EDIT_BT                             1008
#define IDC_EDIT_GPS                            1009
// The combos 1011 to 1017 follow the edits 1001 and 1004 to 1009 in order. 1010 and 1018 are
// unused in this template.
#define IDC_COMBO_WWAN1                         1011
#define IDC_COMBO_WWAN_WAKEUP1                  1012
#define IDC_COMBO_WIFI_CN4                      1013
#define IDC_COMBO_WIFI_CN7                      1014
#define IDC_COMBO_SIM_CARD                      1015
#define IDC_COMBO_BT                            1016
#define IDC_COMBO_GPS                           1017
// The Set buttons here are 1002, 1003, 1019, 1024 and 1025, the last two matching numbers that
// other templates give to other controls.
#define IDC_BUTTON_SET_SIM_CARD                 1019
#define IDC_BUTTON_SET_BT                       1024
#define IDC_BUTTON_SET_GPS                      1025

// Template 133, page "Event" (CEventPage)
#define IDC_LIST_EVENT                          1026
// clang-format on

#endif // QUORVEX_UTILITY_RESOURCE_H
