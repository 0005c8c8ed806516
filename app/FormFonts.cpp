/*
 * Maps the forms' Tahoma onto DejaVu Sans Condensed for Qt's font lookup.
 */
#include "app/FormFonts.h"

#include <QFont>

void SubstituteFormFonts()
{
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
}
