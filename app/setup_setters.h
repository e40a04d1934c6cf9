// Setters the product script fills the setup state with. Each answers 0, or 1 when
// given a null text or a text that would not fit, leaving the state unchanged.
#pragma once
#include <stdint.h>

int setProductName(const char* name);
int setCompanyName(const char* name);
int setWebSite(const char* address);
int setVersionText(const char* version);
int setMainExe(const char* path);
int setDefaultLocation(const char* location);
int setDefaultGroup(const char* group);
int setControlStage(int32_t stage);
int setOsMasks(uint32_t supported, uint32_t excluded);
int setRequireAdmin(uint32_t flags);
int setPayloadResourceId(uint32_t id);
// A null program means installFolder plus mainExe; null arguments mean none.
int setLaunchAtExit(const char* program, const char* arguments);

// The Windows folder without a trailing backslash (empty when unknown).
void windowsFolder(char* out, uint32_t capacity);
