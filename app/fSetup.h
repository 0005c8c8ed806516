// The setup dialog: the network adapter and the polling period.
//
// It edits Settings in place while it is open and records in FModified whether
// the user chose anything (or whether a first run preselected the default
// adapter); ExecuteSetup saves and applies the settings only then. Closing it by
// any means, "Отмена" included, undoes nothing. User-interface thread only;
// capture is stopped while it is open.
#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;
class QPushButton;

class TfSetup : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfSetup(QWidget *Parent = nullptr);

    bool Modified() const { return FModified; }

    // The user picked an entry of cb.
    void cbChange();
    // The text of sp changed, by the user or by code.
    void spChange();

private:
    void FormCreate();
    void SpinTextChanged();

    QComboBox *cb = nullptr;
    QSpinBox *sp = nullptr;
    QPushButton *bo = nullptr;
    QPushButton *bc = nullptr;
    bool FModified = false;
    // The spin edit's text as spChange last saw it.
    QString FSpinText;
};
