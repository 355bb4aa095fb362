BENIN1.DAT  
BENIN1.OUT  
RET.OUT     
CON.OUT     
BENIN1 (ISRIC): RETENTION ONLY, MUALEM M=1-1/N              
    3    1    1    1    1    5   30
WCR  WCS  ALPHAN    M    L    KS   
    .05000    .40000    .05000   2.00000    .50000    .50000  10.00000
    1    1    1    1    0    1    1
   1.00000    5
