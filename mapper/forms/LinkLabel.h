#pragma once
// Labels that act as web links: blue, underlined, a hand cursor and a click handler.

#include <QLabel>

#include <functional>

// Blue underlined text and the hand cursor.
void StyleAsLink(QLabel* label);
// Runs handler when the label is clicked with the left button; the label owns the watcher.
void OnClick(QLabel* label, std::function<void()> handler);
