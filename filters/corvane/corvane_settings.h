// The settings arithmetic of the Config call and the filter-list text.
#pragma once

#include "corvane_record.h"

namespace corvane {

// Script limits: the noise levels go up to 1, the blending quotients up to 0.33.
constexpr double kScriptNoiseLimit = 1.0;
constexpr double kScriptBlendLimit = 0.33;

// A script argument in hundredths: argument / 100 in double precision, held to 0 … upper and
// stored as a 32-bit float.
float from_script(int argument, double upper);
// A stored level as the script writes it: the stored float × 100 in double precision,
// truncated (0.32 held as a float is slightly below 0.32, so it writes 31).
int to_script(float level);

// The seven Config arguments, in order, and back.
void apply_config(CorvaneRecord* record, const int (&args)[7]);
void config_values(const CorvaneRecord* record, int (&values)[7]);

// The filter-list text into an 80-byte buffer; nothing for a method other than 0 or 1.
void list_text(const CorvaneRecord* record, char* buffer);

// The dialog's limits for its four fields: 0 … 1, a number that is no number giving 0.
float dialog_level(float typed);

} // namespace corvane
