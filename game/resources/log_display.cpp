/*
 * Appends error messages to a text widget through a debug listener held from enabling until
 * disabling or destruction.
 */
#include "game/resources/log_display.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"

void LogDisplay::OnEnable() {
  engine::DontDestroyOnLoad(gameObject());
  if (listener_) return;
  listener_ = engine::Debug::AddListener([this](engine::LogType type, const std::string& message) {
    if (type != engine::LogType::Error || !logText) return;
    logText->SetText(logText->text() + message + "\n");
  });
}

void LogDisplay::OnDisable() {
  if (listener_) engine::Debug::RemoveListener(listener_);
  listener_ = 0;
}

LogDisplay::~LogDisplay() {
  // The listener captures this, so it must not outlive the object.
  if (listener_) engine::Debug::RemoveListener(listener_);
}
