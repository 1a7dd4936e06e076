#pragma once
// The reset that follows a platform switch: no current match, and every platform-bound holder
// rebuilt empty from the platform database open now.

class ProviderScope;

void resetPlatformProviders(ProviderScope& scope);
