// The script texts the reading cursor runs in a document of the page
// (after the page interface's document prelude). Their parameters, all
// strings: path (the document), restart ("1" or "0"), breaks, symbols,
// textTypes (comma-separated input types that take typed text) and the
// spoken labels labelButton, labelFile, labelPassword, labelText,
// labelRadio, labelCheckbox and labelTextArea.
#pragma once

#include <string>

namespace kelva::shell {

enum class ReadingCursorOp { Chunk, StartAtCaret, HasSelection };

std::string ReadingCursorScript(ReadingCursorOp op);

}  // namespace kelva::shell
