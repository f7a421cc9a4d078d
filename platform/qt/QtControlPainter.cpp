// The control painter of the Qt layer: the framework's controls drawn with the native style
// (QStyle) straight into the current port's pixels, clipped as the port clips, in the port's
// text font.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>

#include <algorithm>

#include "platform/core/TextUtils.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Raster.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtControlPainter.h"

namespace {

QString ToQt(const std::string& macRoman) { return QString::fromStdString(MacRomanToUTF8(macRoman)); }

// A QPainter on the current port's pixels: the origin at the port's local (0, 0), clipped to the
// port's clip and visible region. Drawing marks the pixels dirty so that the window shows them.
class CPortPainter {
 public:
  // The rectangle does not clip: it only says which pixels to report as changed. Drawing beyond
  // it, but within the port's clip, reaches the pixels without being marked dirty.
  explicit CPortPainter(const Rect& local) {
    // The port is remembered, so the destructor marks the same port's pixels whichever port is
    // current by then.
    GetPort(&fPort);
    CPixelBuffer* px = fPort->Pixels();
    // Wraps the port's pixels without copying them, so painting changes them directly; the buffer
    // must stay in place while this object lives.
    fImage = QImage(px->Data(), px->Width(), px->Height(), px->RowBytes(), QImage::Format_RGB32);
    fPainter.begin(&fImage);
    const gfxraster::CClip& clip = fPort->EffectiveClip();
    QRegion region;
    // Without a region the clip is just its rectangle.
    if (clip.rgn == nullptr) {
      region = QRegion(clip.rect.left, clip.rect.top, clip.rect.Width(), clip.rect.Height());
    } else {
      clip.rgn->ForEachBand([&](int32_t top, int32_t bottom, const int32_t* s, int32_t n) {
        // A band holds n spans as pairs of left and right edges: with n = 2 and s = {10, 20, 40,
        // 55} it adds pieces 10 and 15 pixels wide.
        for (int32_t k = 0; k < n; ++k) region += QRect(s[2 * k], top, s[2 * k + 1] - s[2 * k], bottom - top);
      });
      region &= QRegion(clip.rect.left, clip.rect.top, clip.rect.Width(), clip.rect.Height());
    }
    // Set before the translation because the clip is in pixel coordinates; afterwards Qt would
    // read it as local ones and shift it.
    fPainter.setClipRegion(region);
    // From here on drawing uses local coordinates: with PixelDX() 30, local x 12 lands on pixel
    // 42.
    fPainter.translate(fPort->PixelDX(), fPort->PixelDY());
    fPainter.setRenderHint(QPainter::Antialiasing, true);
    fPainter.setRenderHint(QPainter::TextAntialiasing, true);
    // The port's text font, so titles match the text the views draw themselves.
    QFont font(QString::fromStdString(GetInstalledFamilyForFont(fPort->txFont)));
    // A text size of 0 stands for the default of 12, as in TextSize.
    font.setPixelSize(fPort->txSize > 0 ? fPort->txSize : 12);
    font.setBold((fPort->txFace & bold) != 0);
    font.setItalic((fPort->txFace & italic) != 0);
    fPainter.setFont(font);
    // What drawing may touch: the rectangle, in pixels, within the clip.
    Rect32 px32{local.top + fPort->PixelDY(), local.left + fPort->PixelDX(), local.bottom + fPort->PixelDY(),
                local.right + fPort->PixelDX()};
    fDirty = px32.Sect(clip.rect);
  }
  ~CPortPainter() {
    // Painting ends first, so that the pixels are final when they are marked.
    fPainter.end();
    if (!fDirty.IsEmpty()) fPort->Pixels()->MarkDirty(fDirty);
  }
  QPainter& P() { return fPainter; }
  QFont Font() const { return fPainter.font(); }

 private:
  GrafPtr fPort = nullptr;
  // Declared before the painter, so that it is destroyed after it: a QPainter must not outlive the
  // image it paints on.
  QImage fImage;
  QPainter fPainter;
  Rect32 fDirty;
};

// Passes width and height because QRect's own right and bottom are inclusive. Left 20, top 10,
// right 100, bottom 30 gives QRect(20, 10, 80, 20).
QRect Local(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QStyle* NativeStyle() { return QApplication::style(); }

// Fills in what the options share. It resets the state, so callers add their own flags (pressed,
// on, raised) after it.
void FillState(QStyleOption& opt, const ControlLook& look, const QRect& rect, const QFont& font) {
  opt.rect = rect;
  opt.palette = QApplication::palette();
  opt.state = QStyle::State_None;
  if (look.enabled) opt.state |= QStyle::State_Enabled;
  if (look.active) opt.state |= QStyle::State_Active;
  // The keyboard moved here (Tab): styles draw their focus mark only then.
  if (look.focused) opt.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  // Disabled wins over active: a disabled control in an active window still gets the disabled
  // colours.
  opt.palette.setCurrentColorGroup(!look.enabled ? QPalette::Disabled
                                                 : look.active ? QPalette::Active : QPalette::Inactive);
  opt.fontMetrics = QFontMetrics(font);
  opt.direction = Qt::LeftToRight;
}

// Complex controls are drawn relative to (0, 0): the painter moves to the control's corner.
class CCornerTranslation {
 public:
  // Construct it after the CPortPainter it draws through. Being destroyed in reverse order, it
  // then restores the painter before painting ends.
  CCornerTranslation(QPainter& p, const Rect& r) : fP(p) {
    fP.save();
    fP.translate(r.left, r.top);
  }
  ~CCornerTranslation() { fP.restore(); }

 private:
  QPainter& fP;
};

// Goes with CCornerTranslation, or with a caller that shifts points and rectangles itself, as the
// scroll bar queries do.
QRect AtOrigin(const Rect& r) { return QRect(0, 0, r.right - r.left, r.bottom - r.top); }

RGBColor FromQt(const QColor& c) {
  // 257 spreads 8 bits over the whole 16-bit range: 255 gives 65535 and 128 gives 32896 (0x8080).
  return RGBColor{uint16_t(c.red() * 257), uint16_t(c.green() * 257), uint16_t(c.blue() * 257)};
}

// How much darker than the button colour a scroll bar's thumb is drawn (QColor::darker's factor).
constexpr int kThumbDarkening = 140;

// Drawing, hit testing and part rectangles share this option, so that a click is matched against
// the same layout that was drawn. The rectangle lies at (0, 0); callers add or subtract the bar's
// corner.
QStyleOptionSlider SliderOption(const Rect& r, const ScrollBarLook& look, const QFont& font) {
  QStyleOptionSlider opt;
  FillState(opt, look.look, AtOrigin(r), font);
  opt.orientation = look.vertical ? Qt::Vertical : Qt::Horizontal;
  if (!look.vertical) opt.state |= QStyle::State_Horizontal;
  opt.minimum = look.minimum;
  // Keeps the range from being reversed, which std::clamp below does not allow: minimum 0 with
  // maximum -5 becomes 0 to 0, and the value 0.
  opt.maximum = std::max(look.minimum, look.maximum);
  opt.sliderPosition = opt.sliderValue = std::clamp(look.value, opt.minimum, opt.maximum);
  opt.pageStep = std::max(1, look.page);
  opt.singleStep = 1;
  opt.upsideDown = false;
  // Comes after FillState, which would set the flag again: a bar with nothing to scroll looks
  // disabled even when the control is enabled.
  if (look.maximum <= look.minimum) opt.state &= ~QStyle::State_Enabled;
  switch (look.pressedPart) {
    case kScrollUpArrow: opt.activeSubControls = QStyle::SC_ScrollBarSubLine; break;
    case kScrollDownArrow: opt.activeSubControls = QStyle::SC_ScrollBarAddLine; break;
    case kScrollPageUp: opt.activeSubControls = QStyle::SC_ScrollBarSubPage; break;
    case kScrollPageDown: opt.activeSubControls = QStyle::SC_ScrollBarAddPage; break;
    case kScrollThumb: opt.activeSubControls = QStyle::SC_ScrollBarSlider; break;
    default: break;
  }
  if (look.pressedPart != kScrollNone) opt.state |= QStyle::State_Sunken;
  opt.subControls = QStyle::SC_All;
  return opt;
}

// The reverse of the switch in ScrollBarPartAt; a part added to one needs adding to the other.
QStyle::SubControl SubControlOf(ScrollBarPart part) {
  switch (part) {
    case kScrollUpArrow: return QStyle::SC_ScrollBarSubLine;
    case kScrollDownArrow: return QStyle::SC_ScrollBarAddLine;
    case kScrollPageUp: return QStyle::SC_ScrollBarSubPage;
    case kScrollPageDown: return QStyle::SC_ScrollBarAddPage;
    case kScrollThumb: return QStyle::SC_ScrollBarSlider;
    case kScrollTrack: return QStyle::SC_ScrollBarGroove;
    default: return QStyle::SC_None;
  }
}

// The font for scroll bar queries, which draw nothing and so make no CPortPainter that would mark
// pixels dirty. Without a port it falls back to the application font (1) at 12.
QFont CurrentPortFont() {
  GrafPtr port;
  GetPort(&port);
  QFont font(QString::fromStdString(GetInstalledFamilyForFont(port ? port->txFont : 1)));
  font.setPixelSize(port && port->txSize > 0 ? port->txSize : 12);
  return font;
}

}  // namespace

void CQtControlPainter::DrawPushButton(const Rect& r, const std::string& title, const ControlLook& look) {
  CPortPainter pp(r);
  QStyleOptionButton opt;
  FillState(opt, look, Local(r), pp.Font());
  opt.text = ToQt(title);
  // Exactly one of the two flags is set.
  opt.state |= look.pressed ? QStyle::State_Sunken : QStyle::State_Raised;
  if (look.isDefault) opt.features |= QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton;
  NativeStyle()->drawControl(QStyle::CE_PushButton, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawCheckBox(const Rect& r, const std::string& title, const ControlLook& look) {
  CPortPainter pp(r);
  QStyleOptionButton opt;
  FillState(opt, look, Local(r), pp.Font());
  opt.text = ToQt(title);
  // 1 is checked and 2 is the mixed state; other values show as unchecked.
  opt.state |= look.value == 1 ? QStyle::State_On : look.value == 2 ? QStyle::State_NoChange : QStyle::State_Off;
  if (look.pressed) opt.state |= QStyle::State_Sunken;
  NativeStyle()->drawControl(QStyle::CE_CheckBox, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawRadioButton(const Rect& r, const std::string& title, const ControlLook& look) {
  CPortPainter pp(r);
  QStyleOptionButton opt;
  FillState(opt, look, Local(r), pp.Font());
  opt.text = ToQt(title);
  // Unlike a check box, a radio button has no mixed state: any value but 0 is on.
  opt.state |= look.value != 0 ? QStyle::State_On : QStyle::State_Off;
  if (look.pressed) opt.state |= QStyle::State_Sunken;
  NativeStyle()->drawControl(QStyle::CE_RadioButton, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawPopupButton(const Rect& r, const std::string& title, const ControlLook& look) {
  CPortPainter pp(r);
  CCornerTranslation at(pp.P(), r);
  QStyleOptionComboBox opt;
  FillState(opt, look, AtOrigin(r), pp.Font());
  opt.currentText = ToQt(title);
  opt.editable = false;
  opt.frame = true;
  if (look.pressed) opt.state |= QStyle::State_Sunken | QStyle::State_On;
  opt.subControls = QStyle::SC_All;
  NativeStyle()->drawComplexControl(QStyle::CC_ComboBox, &opt, &pp.P(), nullptr);
  // The complex control draws only the frame and arrow. The label is a separate element and must
  // come second, to lie on top.
  NativeStyle()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawFieldFrame(const Rect& r, const ControlLook& look) {
  CPortPainter pp(r);
  QStyleOptionFrame opt;
  FillState(opt, look, Local(r), pp.Font());
  // Asked for after FillState, as the style is handed the option. Qt's common style draws the
  // field's frame only when this width is above 0.
  opt.lineWidth = NativeStyle()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, nullptr);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  NativeStyle()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawScrollBar(const Rect& r, const ScrollBarLook& look) {
  CPortPainter pp(r);
  CCornerTranslation at(pp.P(), r);
  QStyleOptionSlider opt = SliderOption(r, look, pp.Font());
  // The style's own thumb is lighter than its track and all but vanishes beside the white of a
  // list, so that the grey track below a thumb at the top reads as a thumb at the bottom. The
  // track and arrows are drawn as the style draws them, the thumb over them in a darker shade of
  // the button colour, so that it stands out where it is. A bar with nothing to scroll has none.
  QStyleOptionSlider track = opt;
  // The slider is taken out here, so that the style's light thumb is not painted under the darker
  // one.
  track.subControls = QStyle::SubControls(QStyle::SC_All) & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider);
  NativeStyle()->drawComplexControl(QStyle::CC_ScrollBar, &track, &pp.P(), nullptr);
  // The track and arrows are already drawn, so an idle bar still shows as a bar.
  if (look.maximum <= look.minimum) return;
  // A copy keeps the range and position, so the thumb lands where the track's layout leaves room
  // for it.
  QStyleOptionSlider thumb = opt;
  thumb.subControls = QStyle::SC_ScrollBarSlider;
  // Which colour group the style reads depends on the state, so the shade is set in all three. A
  // factor of 140 divides the brightness by 1.4: 210 becomes 150.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    thumb.palette.setColor(group, QPalette::Button, opt.palette.color(group, QPalette::Button).darker(kThumbDarkening));
  NativeStyle()->drawComplexControl(QStyle::CC_ScrollBar, &thumb, &pp.P(), nullptr);
}

ScrollBarPart CQtControlPainter::ScrollBarPartAt(const Rect& r, const ScrollBarLook& look, Point where) {
  QStyleOptionSlider opt = SliderOption(r, look, CurrentPortFont());
  // The point is in the same coordinates as r and is made relative to its corner, since the option
  // lies at (0, 0): h 207 in a bar whose left is 200 is tested at 7.
  QStyle::SubControl sc =
      NativeStyle()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, QPoint(where.h - r.left, where.v - r.top), nullptr);
  switch (sc) {
    case QStyle::SC_ScrollBarSubLine: return kScrollUpArrow;
    case QStyle::SC_ScrollBarAddLine: return kScrollDownArrow;
    case QStyle::SC_ScrollBarSubPage: return kScrollPageUp;
    case QStyle::SC_ScrollBarAddPage: return kScrollPageDown;
    case QStyle::SC_ScrollBarSlider: return kScrollThumb;
    case QStyle::SC_ScrollBarGroove: return kScrollTrack;
    default: return kScrollNone;
  }
}

Rect CQtControlPainter::ScrollBarPartRect(const Rect& r, const ScrollBarLook& look, ScrollBarPart part) {
  QStyleOptionSlider opt = SliderOption(r, look, CurrentPortFont());
  QRect q = NativeStyle()->subControlRect(QStyle::CC_ScrollBar, &opt, SubControlOf(part), nullptr);
  // Moves the part back to the bar's place. The far edges use height and width, as QRect's
  // bottom() is one less than a Rect needs: bar top 50, part top 16 and height 20 give 66 to 86.
  return Rect{int16_t(r.top + q.top()), int16_t(r.left + q.left()), int16_t(r.top + q.top() + q.height()),
              int16_t(r.left + q.left() + q.width())};
}

void CQtControlPainter::DrawSeparator(const Rect& r, bool vertical) {
  CPortPainter pp(r);
  QStyleOptionFrame opt;
  // A separator has no state of its own, so it takes a default look.
  FillState(opt, ControlLook{}, Local(r), pp.Font());
  opt.frameShape = vertical ? QFrame::VLine : QFrame::HLine;
  opt.state |= QStyle::State_Sunken;
  opt.lineWidth = 1;
  NativeStyle()->drawControl(QStyle::CE_ShapedFrame, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawGroupBox(const Rect& r, const std::string& title, const ControlLook& look) {
  CPortPainter pp(r);
  CCornerTranslation at(pp.P(), r);
  QStyleOptionGroupBox opt;
  FillState(opt, look, AtOrigin(r), pp.Font());
  opt.text = ToQt(title);
  opt.subControls = QStyle::SC_GroupBoxFrame | (title.empty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
  opt.textAlignment = Qt::AlignLeft;
  opt.lineWidth = 1;
  // Taken from the group FillState chose, so a disabled box gets its title in the disabled colour.
  opt.textColor = opt.palette.color(QPalette::WindowText);
  NativeStyle()->drawComplexControl(QStyle::CC_GroupBox, &opt, &pp.P(), nullptr);
}

void CQtControlPainter::DrawAlertIcon(const Rect& r, AlertIconKind kind) {
  CPortPainter pp(r);
  // Without an application icon this kind falls through to the information icon, as does any kind
  // other than stop and caution.
  if (kind == kAlertIconApplication && !QApplication::windowIcon().isNull()) {
    QApplication::windowIcon().paint(&pp.P(), Local(r));
    return;
  }
  QStyle::StandardPixmap sp = kind == kAlertIconStop      ? QStyle::SP_MessageBoxCritical
                              : kind == kAlertIconCaution ? QStyle::SP_MessageBoxWarning
                                                          : QStyle::SP_MessageBoxInformation;
  QIcon icon = NativeStyle()->standardIcon(sp);
  icon.paint(&pp.P(), Local(r));
}

void CQtControlPainter::FillDialogBackground(const Rect& r) {
  CPortPainter pp(r);
  pp.P().fillRect(Local(r), QApplication::palette().color(QPalette::Window));
}

// The same palette entry FillDialogBackground uses, so that what is filled with this colour
// matches the dialog around it.
RGBColor CQtControlPainter::DialogBackgroundColor() { return FromQt(QApplication::palette().color(QPalette::Window)); }

RGBColor CQtControlPainter::SelectionColor(bool active) {
  if (!active) return FromQt(QApplication::palette().color(QPalette::Inactive, QPalette::Midlight));
  // Lightened, so that black text stays readable on it (as the port's highlight colour).
  RGBColor c;
  LMGetHiliteRGB(&c);
  return c;
}

// Black in both states, because the active selection colour is kept light enough for it.
RGBColor CQtControlPainter::SelectedTextColor(bool) { return RGBColor{0, 0, 0}; }

// Answers the chosen item's number counted from 1, or 0 when the menu is dismissed. Separators
// take a number too: in {"Cut", "-", "Paste"}, Paste is 3.
int16_t CQtControlPainter::PopUpMenu(const std::vector<std::string>& items, const std::vector<bool>& enabled,
                                     int16_t current, Point global) {
  QMenu menu;
  // Holds one action per item, separators included, so that an index here is the item's index.
  std::vector<QAction*> actions;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].empty() && items[i][0] == '-') {
      actions.push_back(menu.addSeparator());
      continue;
    }
    QAction* a = menu.addAction(ToQt(items[i]));
    a->setCheckable(true);
    a->setChecked(int16_t(i + 1) == current);
    // Items beyond the end of a short enabled list count as enabled.
    a->setEnabled(i >= enabled.size() || enabled[i]);
    actions.push_back(a);
  }
  // Qt opens the menu with this action at the point, so the current item appears there; a number
  // out of range gives none, and the menu's top is used.
  QAction* active = current >= 1 && size_t(current) <= actions.size() ? actions[size_t(current - 1)] : nullptr;
  QAction* chosen = menu.exec(QPoint(global.h, global.v), active);
  // A dismissed menu gives a null action, which matches none of the entries, so the loop falls
  // through to 0.
  for (size_t i = 0; i < actions.size(); ++i)
    if (actions[i] == chosen) return int16_t(i + 1);
  return 0;
}

uint32_t CQtControlPainter::CaretBlinkTicks() {
  int ms = QApplication::cursorFlashTime();
  // Qt reports 0 when the caret should not blink; the answer is then the usual half second, 30
  // ticks.
  if (ms <= 0) return 30;
  // The flash time covers a whole on and off cycle, so half of it is one phase, in ticks of a
  // sixtieth of a second: 1000 ms gives 500 * 60 / 1000 = 30. Very short times would round down to
  // 0, hence the minimum of 1.
  return uint32_t(std::max(1, ms / 2 * 60 / 1000));
}
