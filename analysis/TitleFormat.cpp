#include "analysis/TitleFormat.h"

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/resources/Resources.h"

namespace {

void ReadStyle(CStream_AC& stream, TitleTextStyle& style) {
  style.font = stream.ReadShort();
  style.face = stream.ReadByte();
  stream.ReadByte();
  style.size = stream.ReadShort();
  style.color.red = stream.ReadUnsignedShort();
  style.color.green = stream.ReadUnsignedShort();
  style.color.blue = stream.ReadUnsignedShort();
}

void WriteStyle(CStream_AC& stream, const TitleTextStyle& style) {
  stream.WriteShort(style.font);
  stream.WriteByte(style.face);
  stream.WriteByte(0);
  stream.WriteShort(style.size);
  stream.WriteUnsignedShort(style.color.red);
  stream.WriteUnsignedShort(style.color.green);
  stream.WriteUnsignedShort(style.color.blue);
}

}  // namespace

TTitleFormat::TTitleFormat(const Str255& title) : fTitle(title.substr(0, kMaxPString)) {
  if (Handle h = GetResource('TxSt', kTitleTextStyleID)) {
    if (GetHandleSize(h) >= 12) {
      CHandleStream_AC stream(h);
      ReadStyle(stream, fStyle);
    }
  }
}

TTitleFormat::TTitleFormat(const TTitleFormat& other, TEventHandler* handler)
    : TControlPanelItem(other, handler), fShow(other.fShow), fTitle(other.fTitle), fStyle(other.fStyle) {}

TTitleFormat* TTitleFormat::Clone(TEventHandler* handler) const { return new TTitleFormat(*this, handler); }

void TTitleFormat::UpdateView() {
  TView* panel = GetView();
  if (panel == nullptr) return;
  if (auto* show = RequireCast<TCheckBox>(panel->FindSubView('show'))) show->SetOn(fShow, true);
  if (auto* title = RequireCast<TEditText>(panel->FindSubView('titl'))) title->SetText(fTitle, true);
}

void TTitleFormat::UpdateFromView() {
  if (TView* panel = GetView()) {
    if (auto* show = RequireCast<TCheckBox>(panel->FindSubView('show'))) fShow = show->IsOn();
    if (auto* title = RequireCast<TEditText>(panel->FindSubView('titl'))) SetTitle(title->GetText());
  }
  TControlPanelItem::UpdateFromView();
}

void TTitleFormat::WriteTo(CStream_AC& stream) const {
  TControlPanelItem::WriteTo(stream);
  stream.WriteByte(fShow ? 1 : 0);
  WriteStyle(stream, fStyle);
  stream.WritePString(fTitle);
}

void TTitleFormat::ReadFrom(CStream_AC& stream) {
  TControlPanelItem::ReadFrom(stream);
  fShow = stream.ReadByte() != 0;
  ReadStyle(stream, fStyle);
  fTitle = stream.ReadPString();
}

TTitleFormat* ReadTitleFormatObject(CStream_AC& stream) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* format = dynamic_cast<TTitleFormat*>(object.get());
  if (format != nullptr) object.release();
  return format;
}

void RegisterTitleFormatClasses() { RegisterClass<TTitleFormat>("TTitleFormat", kTitleFormatClassID); }
