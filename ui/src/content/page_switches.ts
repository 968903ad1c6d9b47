// The ad-blocking and tunnel switches that page web views are created with. The privacy settings
// store doesn't exist yet, so they stand at its defaults: ad blocking on, no tunnel. Once it does:
//   return { adblock: useStore(privacy_store, (s) => s.adblock), proxy: useStore(privacy_store, (s) => s.vpn && !s.vpnBusy) };
export function usePageSwitches(): { adblock: boolean; proxy: boolean } {
  return { adblock: true, proxy: false };
}
