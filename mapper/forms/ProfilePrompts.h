#pragma once
// The profile manager's questions as modal boxes over a window.

#include "ConfigFileManager.h"

class QWidget;

class TProfilePromptBoxes : public TProfilePrompts {
public:
    explicit TProfilePromptBoxes(QWidget* owner) : Owner(owner) {}

    QString InputName(const QString& caption, const QString& text) override;
    TAnswer Ask(const QString& caption, const QString& text, bool withCancel) override;
    void ShowError(const QString& caption, const QString& text) override;

private:
    QWidget* Owner;
};
