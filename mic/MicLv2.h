#pragma once

class MicInstance;

// The instance behind a handle returned by one of the plug-ins' instantiate functions.
MicInstance& micInstanceOf (void* lv2Handle);
