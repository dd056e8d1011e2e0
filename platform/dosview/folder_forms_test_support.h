// For tests only: what the folder-forms cache did.
#pragma once

#include "platform/dosview/folder_forms.h"

// How many times a folder was read to find its forms.
unsigned long folder_forms_reads();
