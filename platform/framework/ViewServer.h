// The view server: windows and view trees made from 'View' resources (ViewResource.h).
//
// Each record's class is made through the class registry by name; the record's identifier,
// location, size, size determiners, flags and user value are set, the class reads its fields
// (MReadsViewFields), behaviours are made and attached, adorners attached, subviews made in order.
// When the whole tree exists, every view's DidCreateFromResource runs, subviews before their
// superview, so a view finds its finished subviews by identifier (FindSubView).
//
// Windows take from their record: the content size (size), the screen location (location; 0, 0
// centres the window on the main screen), the title, the window kind and the first target.
//
// Failures: a missing resource is CException_AC(resNotFound); a damaged one badFileFormat. A view,
// behaviour or adorner class that is not registered (a part this version of the program does not
// have) is kindNotAvailableErr; a registered class of the wrong sort (not a view, not a behaviour;
// for NewTemplateWindow not a window, below the root a window) is a broken resource,
// badFileFormat. Both carry kViewCannotBeMadeMessage and the class's name. Nothing made is left
// behind on a failure.
#pragma once

#include <string>

#include "platform/framework/ViewResource.h"
#include "platform/framework/Window.h"

class TDocument;

// "A window, or a part of one, could not be made." (the framework's string list, item 15).
constexpr int32_t kViewCannotBeMadeMessage = (int32_t(32100) << 16) | 15;

// A view made from a layout that lacks a part its class needs (a subview of a given identifier
// and class, say) stands for a broken resource: throws badFileFormat with
// kViewCannotBeMadeMessage and the name of the class whose layout it is.
[[noreturn]] void FailBrokenLayout(const std::string& className);

class TViewServer {
 public:
  // A new window (not yet open) from 'View' resource id, its views belonging to the document.
  TWindow* NewTemplateWindow(ResID id, TDocument* document);
  // The view tree of 'View' resource id, added to superView (which may be null); answers its root.
  TView* DoCreateViews(TDocument* document, TView* superView, ResID id);
  // The same from a parsed template.
  TView* CreateViews(const ViewTemplate& root, TDocument* document, TView* superView);
  // Reads the resource's template.
  ViewTemplate GetViewTemplate(ResID id);
};

extern TViewServer* gViewServer;

// Shorter forms of the server's calls.
TWindow* NewTemplateWindow(ResID id, TDocument* document);
TView* DoCreateViews(ResID id, TDocument* document, TView* superView);

// Registers the framework's view, control, window, scroller, behaviour, environment and adorner
// classes with the class registry by name (the first registration of a name wins, so calling
// this again changes nothing).
void RegisterFrameworkViewClasses();
