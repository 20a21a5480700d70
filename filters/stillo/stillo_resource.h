/*
 * Identifiers of the threshold dialog, its slider and the slider's number label.
 */
#pragma once

#define IDD_STILLO 101
#define IDC_THRESHOLD 1000
#define IDC_THRESHOLD_TEXT 1001
