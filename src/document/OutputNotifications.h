#pragma once
// Routes the sound output's notifications to the user, for every output component made while
// they are installed: the failed open as the plain box "Wave デバイスを使用できません" (caption
// "Error", one OK, no owner; what to try below it and the system's reason as its detail) shown
// inside Play on the GUI thread, and failures on the sound worker as error boxes queued onto
// the GUI thread.
void InstallOutputNotifications();
// Output components made afterwards tell nobody.
void RemoveOutputNotifications() noexcept;
