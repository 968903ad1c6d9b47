import { native_bridge } from "../bridge/native_bridge";

// The page translator's own host; its loader calls back into the global named in `cb`.
export const TRANSLATOR_ORIGIN = "https://translate.google.com";

// Runs inside an untrusted page: the code is embedded only as a JSON string, and every error is
// swallowed so that a hostile or broken page can't make the call fail in a confusing way.
export function translate_script(code: string): string {
  const lang = JSON.stringify(String(code));
  const loader = JSON.stringify(`${TRANSLATOR_ORIGIN}/translate_a/element.js?cb=googleTranslateElementInit`);
  return `(function(){try{
var code=${lang};
var host=location.hostname.replace(/^www\\./,"");
document.cookie="googtrans=/auto/"+code+"; path=/";
document.cookie="googtrans=/auto/"+code+"; path=/; domain=."+host;
var sw=function(){var s=document.querySelector(".goog-te-combo");if(!s)return false;s.value=code;s.dispatchEvent(new Event("change"));return true;};
if(window.__kivTr){sw();return;}
window.__kivTr=1;
window.googleTranslateElementInit=function(){
try{new google.translate.TranslateElement({pageLanguage:"auto",autoDisplay:false},"kiv_gt");}catch(e){}
var n=0;var t=setInterval(function(){n++;if(sw()||n>=41)clearInterval(t);},150);
};
var parent=document.body||document.documentElement;
var box=document.createElement("div");box.id="kiv_gt";box.style.position="fixed";box.style.left="-9999px";box.style.top="0";
parent.appendChild(box);
var s=document.createElement("script");s.src=${loader};parent.appendChild(s);
}catch(e){}})();`;
}

// Translates the page of one tab web view into the language of `code`.
export function translate_page(label: string, code: string): Promise<unknown> {
  return native_bridge.eval(label, translate_script(code));
}
