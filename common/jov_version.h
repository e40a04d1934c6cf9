// The versions that the tools report and the welcome page shows ("JovSetup 1.4").
#pragma once

#define JOV_PROJECT_VERSION "1.4.0"
#define JOV_SETUP_VERSION_MAJOR 1
#define JOV_SETUP_VERSION_MINOR 4
