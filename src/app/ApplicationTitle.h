#pragma once

// The application title: the main window's caption and every error box's.
inline constexpr const char* ApplicationTitle = "Ravenquill v1.0 - by N.Grevanik & Brackmoor";
