/* Two host threads calling the same exports at once: each keeps its own
 * result slots. */
#ifndef LUCOR_TESTS_HOSTTHREADSLOTS_H
#define LUCOR_TESTS_HOSTTHREADSLOTS_H

#include <lucor/LucorSDK.h>

void CheckSlotsOfTwoThreads(lucor_ILucorAPI* api, lucor_ILuController* first, lucor_ILuController* second);

#endif
