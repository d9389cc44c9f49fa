// The media library's room behind the small interface the voice store uses.

import { Room, RoomEvent, Track, type RemoteParticipant, type RemoteTrack } from 'livekit-client';
import type { AudioElementLike, RemoteParticipantLike, RoomEvent as Event, RoomLike, RoomOptions, TrackLike } from './media';

const EVENT_NAMES: Record<Event, RoomEvent> = {
  TrackSubscribed: RoomEvent.TrackSubscribed,
  TrackUnsubscribed: RoomEvent.TrackUnsubscribed,
  ParticipantConnected: RoomEvent.ParticipantConnected,
  ParticipantDisconnected: RoomEvent.ParticipantDisconnected,
  TrackMuted: RoomEvent.TrackMuted,
  TrackUnmuted: RoomEvent.TrackUnmuted,
  LocalTrackPublished: RoomEvent.LocalTrackPublished,
  LocalTrackUnpublished: RoomEvent.LocalTrackUnpublished,
  ActiveSpeakersChanged: RoomEvent.ActiveSpeakersChanged,
  Disconnected: RoomEvent.Disconnected,
};

function trackOf(track: RemoteTrack): TrackLike {
  return {
    sid: track.sid,
    kind: track.kind,
    mediaStream: track.mediaStream,
    attach: (el: AudioElementLike) => void track.attach(el as unknown as HTMLMediaElement),
    detach: (el: AudioElementLike) => void track.detach(el as unknown as HTMLMediaElement),
  };
}

function participantOf(p: RemoteParticipant): RemoteParticipantLike {
  const tracks = () =>
    [...p.trackPublications.values()].map((pub) => pub.track).filter((t): t is RemoteTrack => !!t);
  return {
    identity: p.identity,
    name: p.name,
    isMicrophoneEnabled: p.isMicrophoneEnabled,
    audioTracks: () => tracks().filter((t) => t.kind === Track.Kind.Audio).map(trackOf),
  };
}

export function createLiveKitRoom(options: RoomOptions): RoomLike {
  const room = new Room(options);
  return {
    on(event, handler) {
      room.on(EVENT_NAMES[event], (...args: unknown[]) => {
        if (event === 'TrackSubscribed' || event === 'TrackUnsubscribed')
          handler(trackOf(args[0] as RemoteTrack), participantOf(args[2] as RemoteParticipant));
        else if (event === 'ParticipantConnected' || event === 'ParticipantDisconnected')
          handler(participantOf(args[0] as RemoteParticipant));
        else handler(...args);
      });
    },
    connect: (url, token) => room.connect(url, token),
    disconnect: () => room.disconnect(),
    get localIdentity() {
      return room.localParticipant.identity;
    },
    get localName() {
      return room.localParticipant.name ?? '';
    },
    get microphoneEnabled() {
      return room.localParticipant.isMicrophoneEnabled;
    },
    setMicrophoneEnabled: (on) => room.localParticipant.setMicrophoneEnabled(on),
    remoteParticipants: () => [...room.remoteParticipants.values()].map(participantOf),
    switchActiveDevice: (kind, id) => room.switchActiveDevice(kind, id),
    async stats() {
      const pcs = room.engine.pcManager;
      if (!pcs) return null;
      return (await (pcs.publisher.getStats() ?? pcs.subscriber?.getStats())) ?? null;
    },
  };
}
