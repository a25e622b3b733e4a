#pragma once
class TLowLVPCM;

// Routes the output component's notifications to the user: the failed open as the plain
// box "Wave デバイスを使用できません" (caption "Error", one OK, no owner) shown inside Play on
// the GUI thread, and failures on the sound worker as error boxes queued onto the GUI thread.
void ConnectOutputNotifications(TLowLVPCM& Pcm);
