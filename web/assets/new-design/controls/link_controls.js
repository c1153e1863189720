// The Bluetooth LE link toward the phone: the profile, the link-loss drill, and each
// direction's figures over the last 10 s (polled once a second from /api/link).
import { getJson, postJson } from '../core/api.js';
import { report } from '../core/notify.js';
import { h, isBusy, setText } from '../core/dom.js';

const LINK_POLL_MS = 1000;

function facts(p) {
  if (!p) return '';
  if (p.name === 'default') {
    return p.expected_bytes_per_s ? `Paced at ${(p.expected_bytes_per_s / 1000).toFixed(1)} kB/s (GLASSES_SIM_BLE_BYTES_PER_SEC).` : 'Not paced.';
  }
  if (p.name === 'ideal') return 'No limits: every packet arrives when it is sent.';
  const losses = p.retransmit_percent ? `, ${p.retransmit_percent} % retransmissions` : '';
  const stalls = p.stall_ms ? `, stalls of ${p.stall_ms} ms` : '';
  return `${p.phy_mbps}M PHY, MTU ${p.mtu}, ${p.interval_ms} ms interval, ${p.packets_per_event} packets an event${losses}${stalls}: ` +
    `about ${(p.expected_bytes_per_s / 1000).toFixed(2)} kB/s.`;
}

function direction(d) {
  if (!d) return '–';
  const counts = [`${d.retransmissions} retransmitted`, `${d.drops} drops`];
  if (d.messages_lost) counts.push(`${d.messages_lost} lost`);
  return `${(d.bytes_per_s / 1000).toFixed(1)} kB/s, ${d.packets_per_s.toFixed(0)} packets/s, ` +
    `delay ${d.delay_median_ms.toFixed(1)} ms (p99 ${d.delay_p99_ms.toFixed(1)}); ${counts.join(', ')}`;
}

export class LinkControls {
  constructor({ profile, profileFacts, dropDelay, drop, state, toGlasses, toPhone }) {
    Object.assign(this, { profile, profileFacts, dropDelay, drop, state, toGlasses, toPhone });
    this.profiles = [];
    this._polling = false;
    this._profileReplies = 0;
    profile.addEventListener('change', async () => {
      const reply = await postJson('/api/link_profile', { profile: profile.value });
      this._profileReplies += 1;
      if (report(reply, `Link profile: ${profile.value}`)) this._showProfile(reply.body.profile);
    });
    drop.addEventListener('click', async () => {
      const reply = await postJson('/api/link/drop', { reconnect_delay_s: Number(dropDelay.value) });
      const phones = reply.ok ? reply.body.dropped : 0;
      report(reply, `Link dropped (${phones} phone${phones === 1 ? '' : 's'}); phones may reconnect after ${reply.body?.reconnect_delay_s} s`);
      this._poll();
    });
    setInterval(() => this._poll(), LINK_POLL_MS);
    this._poll();
  }

  async _poll() {
    if (this._polling) return;
    this._polling = true;
    const repliesBefore = this._profileReplies;
    const reply = await getJson('/api/link');
    this._polling = false;
    // A poll sent before a profile change was answered tells the old profile: its figures
    // stand, its profile does not.
    if (reply.ok && reply.body) this._show(reply.body, repliesBefore === this._profileReplies);
  }

  _show(link, profileIsCurrent) {
    if (this.profiles.length !== link.profiles.length) {
      this.profiles = link.profiles;
      this.profile.replaceChildren(...link.profiles.map((p) => h('option', { value: p.name }, p.name)));
    }
    if (profileIsCurrent && !isBusy(this.profile)) this._showProfile(link.profile);
    setText(this.state, link.down_for_s > 0 ? `down: phones are refused for ${link.down_for_s.toFixed(1)} s more` : 'up');
    setText(this.toGlasses, direction(link.to_glasses));
    setText(this.toPhone, direction(link.to_phone));
  }

  _showProfile(name) {
    this.profile.value = name;
    setText(this.profileFacts, facts(this.profiles.find((p) => p.name === name)));
  }
}
