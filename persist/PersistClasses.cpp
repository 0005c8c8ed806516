/*
 * Registers the four persistence component classes with the form class registry, so that a form
 * read afterwards can name them.
 */
#include "persist/PersistClasses.h"

#include "persist/LmHook.h"
#include "persist/LmPlacemnt.h"
#include "persist/LmStatus.h"
#include "platform/FormResource.h"

void RegisterPersistClasses()
{
    TFormClasses::Register<TFormPlacement>();
    TFormClasses::Register<TFormStorage>();
    TFormClasses::Register<TLmWindowHook>();
    TFormClasses::Register<TExStatusBar>();
}
