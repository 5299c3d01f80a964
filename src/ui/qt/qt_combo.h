// The combo box of the Qt backend's dialogs. Besides a plain QComboBox it
//  - tells its dialog before its list drops down (the handler may refill it)
//    and after the list has closed;
//  - opens its list at least as wide as its widest entry, so that a long
//    entry (a port path in a narrow combo) is read whole there;
//  - shows a current text that is wider than the closed box with an
//    ellipsis at its start ("…/pts/7": port paths and file paths differ at
//    their end) and gives the whole text as its tool tip.
// Private to src/ui/qt. Window thread only, as every widget.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>

namespace inscribo::ui::qt {

class DialogCombo final : public QComboBox {
 public:
  // `notify` receives kComboDropDown and kComboCloseUp.
  DialogCombo(QWidget* parent, std::function<void(int)> notify);

  void showPopup() override;
  void hidePopup() override;

  // The current text as the closed box shows it: whole when it fits,
  // else shortened with an ellipsis at its start. An editable box shows
  // its edit field, which scrolls: its text as it is.
  QString ShownText() const;
  // What the tool tip says: the tip set on the control when there is one,
  // else the whole current text when the box cannot show it whole, else
  // nothing.
  QString TipText() const;
  // The pixels the closed box has for its text.
  int TextRoom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::function<void(int)> notify_;
};

}  // namespace inscribo::ui::qt
