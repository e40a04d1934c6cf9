#include "app/run_account.h"
#include "app/setup_state.h"
#include "common/account_file.h"

int startAccount(const char* firstLine) { return startAccountFile(setup.accountPath, firstLine); }

void accountLine(const char* label, const char* text) { accountFileLine(setup.accountPath, label, text); }
