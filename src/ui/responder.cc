/*
 * Reports whether a result is one of the buttons a message box shows, e.g. kCancel belongs to
 * kOkCancel and kYesNoCancel but not to kYesNo.
 */
#include "ui/responder.h"

namespace inscribo::ui {

bool IsButtonOf(MessageButtons buttons, MessageResult r) {
  switch (buttons) {
    case MessageButtons::kOk:
      return r == MessageResult::kOk;
    case MessageButtons::kOkCancel:
      return r == MessageResult::kOk || r == MessageResult::kCancel;
    case MessageButtons::kYesNo:
      return r == MessageResult::kYes || r == MessageResult::kNo;
    case MessageButtons::kYesNoCancel:
      return r == MessageResult::kYes || r == MessageResult::kNo || r == MessageResult::kCancel;
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

}  // namespace inscribo::ui
