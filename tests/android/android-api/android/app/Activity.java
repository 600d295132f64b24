package android.app;
import android.content.Context;
import android.content.Intent;
import android.os.Bundle;
import android.view.Window;
import android.window.OnBackInvokedDispatcher;
public class Activity extends Context {
    protected void onCreate(Bundle savedInstanceState) {}
    protected void onResume() {}
    protected void onPause() {}
    protected void onDestroy() {}
    public void onWindowFocusChanged(boolean hasFocus) {}
    public Window getWindow() { return null; }
    public final void runOnUiThread(Runnable action) {}
    @Override public void startActivity(Intent intent) {}
    @Override public Object getSystemService(String name) { return null; }
    public void startLockTask() {}
    public void stopLockTask() {}
    public boolean moveTaskToBack(boolean nonRoot) { return false; }
    public OnBackInvokedDispatcher getOnBackInvokedDispatcher() { return null; }
}
