/*
 * Defines the program's name and version strings and the one settings object, built on first use.
 */
#include "driver/run_settings.h"

const char* const kFacility = "ZARBEL";
const char* const kVersion = "1.2";

RunSettings& run_settings() {
  static RunSettings settings;
  return settings;
}
