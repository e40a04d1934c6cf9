/*
 * Makes the product's links, registers the product and its file types and writes one product
 * value, in that order. Any answer but ANSWER_DONE from the first two steps ends the run at once;
 * later a stop request is looked for after each progress update.
 */
#include "install/product_system_changes.h"
#include "install/install_pause.h"
#include "install/progress_bars.h"
#include "install/register_product.h"
#include "install/shortcuts.h"
#include "shelltypes/file_types.h"
#include "app/setup_state.h"
#include "app/page_protocol.h"
#include "common/fixed_text.h"

enum { PRODUCT_LINK_STAGE = 21 };

static int registerFileTypes() {
    int (*const writers[])(uint32_t) = {registerAlbumType,    registerAlbumPlayVerb, registerTemplateType,
                                        registerLibraryType,  registerItemListType,  registerFileListType,
                                        registerScheduleType};
    int combined = 0;
    // |= does not short-circuit, so each writer runs even after an earlier one has failed.
    for (auto writer : writers) combined |= writer(1);
    registerAudioVerbs();
    return combined;
}

int32_t productSystemChanges(volatile int32_t* abortFlag) {
    uint32_t n = static_cast<uint32_t>(countEntries(payload, PRODUCT_LINK_STAGE));
    int32_t answer = makeLinks(0, n + 6);
    if (answer != ANSWER_DONE) return answer;
    answer = registerProduct(n, n + 6);
    if (answer != ANSWER_DONE) return answer;

    // The chain stops at a path that does not fit, before any file type is registered.
    if (copyText(setup.mainProgramPath, setup.installFolder) ||
        appendText(setup.mainProgramPath, setup.mainExe) || registerFileTypes() == 1)
        return ANSWER_FAILED;
    setProgress(-1, 0, -1, 0, static_cast<int32_t>(n + 5), n + 6);
    if (installStopped(abortFlag)) return ANSWER_ABORTED;

    setProductValue(0, setup.companyName, setup.productName, "SeenDemo");
    setProgress(-1, 0, -1, 0, static_cast<int32_t>(n + 5), n + 6);
    if (installStopped(abortFlag)) return ANSWER_ABORTED;
    return ANSWER_DONE;
}
