/*
 * Stores the message twice: as UTF-8 for what(), and unchanged as a QString.
 */
#include "platform/AppError.h"

EAppError::EAppError(const QString &message)
    : std::runtime_error(message.toStdString())
    , FMessage(message)
{
}
