#pragma once

// Makes the form persistence components known to the form reader by class name:
// TFormPlacement, TFormStorage, TLmWindowHook and TExStatusBar. Call once before
// the first form that names one of them is read.
void RegisterPersistClasses();
