import { native_bridge } from "../bridge/native_bridge";

// The page translator's own host; its loader calls back into the global named in `cb`.
export const TRANSLATOR_ORIGIN = "https://translate.google.com";

// How long the translator's loader may take before the page is told it can't be reached: a network
// that drops packets never reports an error of its own.
export const TRANSLATOR_WAIT_MS = 8000;

// What the script settles with: the translator is in the page (or was already), or its loader
// failed or never came, in which case everything the script added to the page is gone again.
export type TranslateOutcome = "ok" | "unreachable";

// The language asked for last is the one every pending switch applies, so a choice made while the
// element was still coming is not undone by the switch the first choice left waiting.
// Runs inside an untrusted page as the body of a function: the code is embedded only as a JSON
// string, and every error is swallowed so that a hostile or broken page can't make the call fail
// in a confusing way. It returns a promise of its outcome, which the native side passes back.
export function translate_script(code: string): string {
  const lang = JSON.stringify(String(code));
  const loader = JSON.stringify(`${TRANSLATOR_ORIGIN}/translate_a/element.js?cb=googleTranslateElementInit`);
  return `return (function(){try{
var code=${lang};
var host=location.hostname.replace(/^www\\./,"");
document.cookie="googtrans=/auto/"+code+"; path=/";
document.cookie="googtrans=/auto/"+code+"; path=/; domain=."+host;
window.__kivTrCode=code;
var sw=function(){var s=document.querySelector(".goog-te-combo");if(!s)return false;s.value=window.__kivTrCode;s.dispatchEvent(new Event("change"));return true;};
if(window.__kivTr){sw();return "ok";}
window.__kivTr=1;
window.googleTranslateElementInit=function(){
try{new google.translate.TranslateElement({pageLanguage:"auto",autoDisplay:false},"kiv_gt");}catch(e){}
var n=0;var t=setInterval(function(){n++;if(sw()||n>=41)clearInterval(t);},150);
};
var parent=document.body||document.documentElement;
var box=document.createElement("div");box.id="kiv_gt";box.style.position="fixed";box.style.left="-9999px";box.style.top="0";
parent.appendChild(box);
var s=document.createElement("script");
return new Promise(function(done){
var timer=0;
var settle=function(outcome){if(!timer)return;clearTimeout(timer);timer=0;done(outcome);};
var undo=function(){try{s.remove();box.remove();delete window.__kivTr;delete window.googleTranslateElementInit;}catch(e){}settle("unreachable");};
timer=setTimeout(undo,${TRANSLATOR_WAIT_MS});
s.onload=function(){settle("ok");};
s.onerror=undo;
s.src=${loader};parent.appendChild(s);
});
}catch(e){}})();`;
}

// Translates the page of one tab web view into the language of `code`.
export function translate_page(label: string, code: string): Promise<unknown> {
  return native_bridge.eval(label, translate_script(code));
}
