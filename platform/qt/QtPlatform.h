// The Qt layer: the only part of the program that uses Qt. It supplies the framework's window
// system (one Qt widget per window, showing the window's backing image and reporting input),
// the drawing library's font backend (installed fonts with whole-pixel advances), the screen's
// bounds and the highlight colour. This header holds no Qt type.
#pragma once

#include <string>
#include <vector>

// Starts the Qt layer: makes the application object when there is none (before any font is
// touched), then installs the font backend and the window system. Safe to call again.
void InitQtPlatform(int& argc, char** argv);
// The same for tests and tools: no arguments, headless when QT_QPA_PLATFORM says so.
void InitQtPlatformForTests();
// Removes the window system, the main window and the font backend (the application object
// stays). Call it before the process ends: Qt's windows cannot be destroyed from the exit
// handlers.
void ShutdownQtPlatform();
bool IsQtPlatformReady();
// The program as the desktop knows it: its name (UTF-8), shown in its main window's title, in
// alerts and after the other windows' titles ("untitled — Quillon"); the name of its desktop
// entry without ".desktop" (the desktop matches windows to the entry by it); the image files of
// its icon, one per size (files that cannot be read are left out). After InitQtPlatform.
void SetQtProgramIdentity(const std::string& displayName, const std::string& desktopEntry,
                          const std::vector<std::string>& iconFiles);
// Lets Qt handle the events that are waiting (tests call it after sending input).
void ProcessQtEvents();
