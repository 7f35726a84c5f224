#pragma once

namespace lucor {

// A write past the file-size limit of the shell that started the program
// fails (EFBIG) instead of ending the program, so that the save path says
// so and keeps the old file, and nothing the user has open is lost.
void LetWritesPastTheFileSizeLimitFail();

} // namespace lucor
